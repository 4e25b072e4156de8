#include "config/ExistenceChecks.h"
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include "framework/AsciiCase.h"
#include "framework/SystemThread.h"

namespace
{
// Checks of one drive or share wait on the same disk: a few threads share them.
constexpr size_t kThreadsPerVolume = 4;
constexpr size_t kEntriesPerThread = 32;
// Past this many drives and shares, the rest are asked together.
constexpr size_t kMostVolumes = 32;

enum Answer : char
{
    Unanswered,
    Exists,
    Missing,
};

// Shared by the load and the threads, which may outlive it.
struct CChecks
{
    explicit CChecks(std::vector<CCommandItem> checked) : items(std::move(checked)), answers(items.size(), Unanswered) {}

    const std::vector<CCommandItem> items;
    std::vector<std::vector<size_t>> volumes;  // entries by drive or share
    std::unique_ptr<std::atomic<size_t>[]> next;  // each volume's next entry to ask
    std::atomic<bool> abandoned{false};           // the load has gone on

    std::mutex lock;
    std::condition_variable answered;
    std::vector<Answer> answers;  // guarded by lock
    size_t count = 0;             // answers given
};

// The drive ("c:") or share ("\\server\share") a check asks; empty for a path without one (a
// program looked up on the search path, a folder relative to the current one). Only groups the
// checks, so the entry's own reading of its target is not repeated here.
std::wstring VolumeOf(const CCommandItem& item)
{
    const std::wstring_view text = item.m_kind == ProgramItem ? item.Program() : item.Operand();
    size_t start = text.find_first_not_of(L" \t\"");
    if (start == std::wstring::npos)
        return std::wstring();
    if (text.compare(start, 2, L"\\\\") == 0)
    {
        size_t end = text.find(L'\\', start + 2);
        end = end == std::wstring::npos ? end : text.find(L'\\', end + 1);
        return AsciiCase::ToLower(text.substr(start, end == std::wstring::npos ? end : end - start));
    }
    if (text.size() > start + 1 && text[start + 1] == L':')
        return AsciiCase::ToLower(text.substr(start, 2));
    return std::wstring();
}

void AskVolume(const std::shared_ptr<CChecks>& checks, size_t volume)
{
    const std::vector<size_t>& entries = checks->volumes[volume];
    for (size_t at = checks->next[volume]++; at < entries.size() && !checks->abandoned; at = checks->next[volume]++)
    {
        const size_t entry = entries[at];
        Answer answer = Exists;
        try
        {
            answer = checks->items[entry].Exists() ? Exists : Missing;
        }
        catch (const std::exception&)
        {
            // Out of memory: the entry stays.
        }
        std::lock_guard<std::mutex> lock(checks->lock);
        checks->answers[entry] = answer;
        if (++checks->count == checks->items.size())
            checks->answered.notify_all();
    }
}

// The answers to the entries, each asked once, by `until` at the latest.
std::vector<bool> Ask(std::vector<CCommandItem> items, std::chrono::steady_clock::time_point until)
{
    auto checks = std::make_shared<CChecks>(std::move(items));
    std::vector<std::wstring> names;
    for (size_t entry = 0; entry < checks->items.size(); ++entry)
    {
        const std::wstring volume = VolumeOf(checks->items[entry]);
        size_t index = std::find(names.begin(), names.end(), volume) - names.begin();
        if (index == names.size())
        {
            if (names.size() < kMostVolumes)
            {
                names.push_back(volume);
                checks->volumes.emplace_back();
            }
            else
            {
                index = kMostVolumes - 1;
            }
        }
        checks->volumes[index].push_back(entry);
    }
    checks->next.reset(new std::atomic<size_t>[checks->volumes.size()]);
    for (size_t volume = 0; volume < checks->volumes.size(); ++volume)
    {
        checks->next[volume] = 0;
        const size_t entries = checks->volumes[volume].size();
        const size_t threads = std::min(kThreadsPerVolume, (entries + kEntriesPerThread - 1) / kEntriesPerThread);
        for (size_t thread = 0; thread < threads; ++thread)
        {
            // Nobody waits for the thread. None to be had: what is not asked counts as existing.
            if (!StartSystemThread([checks, volume] { AskVolume(checks, volume); }))
                break;
        }
    }

    std::unique_lock<std::mutex> lock(checks->lock);
    checks->answered.wait_until(lock, until, [&] { return checks->count == checks->items.size(); });
    checks->abandoned = true;
    std::vector<bool> exists(checks->items.size());
    for (size_t entry = 0; entry < exists.size(); ++entry)
        exists[entry] = checks->answers[entry] != Missing;
    return exists;
}
}

std::vector<bool> CheckExistence(const std::vector<const CCommandItem*>& items, std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    constexpr size_t kNothingAsked = static_cast<size_t>(-1);
    // One check for each question; the entries that ask the same share its answer.
    std::vector<size_t> questionOf(items.size(), kNothingAsked);
    std::vector<CCommandItem> asked;
    // By the texts of the entries themselves, which the call outlives: programs, then documents.
    std::unordered_map<std::wstring_view, size_t> questions[2];
    for (size_t entry = 0; entry < items.size(); ++entry)
    {
        const CCommandItem::Question question = items[entry]->ExistenceQuestion();
        if (question.text.empty())
            continue;
        // Looked up before anything is made for it: most entries ask what another asked.
        const auto found = questions[question.program ? 0 : 1].try_emplace(question.text, asked.size());
        if (found.second)
            asked.push_back(*items[entry]);
        questionOf[entry] = found.first->second;
    }
    const std::vector<bool> answers = Ask(std::move(asked), until);
    std::vector<bool> exists(items.size(), true);
    for (size_t entry = 0; entry < items.size(); ++entry)
        if (questionOf[entry] != kNothingAsked)
            exists[entry] = answers[questionOf[entry]];
    return exists;
}
