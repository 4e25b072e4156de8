// Seeded mutations of the corpus and the example configuration: every load must end, in a
// document or one of the known messages. A failing input is kept in corpus/found/.
// TOLVANE_FUZZ_SEED repeats a run; TOLVANE_FUZZ_RUNS changes its length.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "tests/config/ConfigTestSupport.h"

using namespace configtest;

namespace
{
// Runs randomly damaged copies of the corpus files through the loader and fails if a load hangs,
// crashes or ends in anything but a document or a known message. For each run the test takes a
// seed file in rotation, lets CMutator change it, writes the result to a pending file, loads that
// file within a time bound and judges the outcome. The current input, seed and run number are
// globals because the crash filter receives none of them. The found folder must be set before any
// input is saved. With the same seed and the same corpus, a run repeats.
constexpr unsigned kDefaultRuns = 20000;
constexpr DWORD kLoadBoundMs = 10000;       // a load takes milliseconds; this is a hang
constexpr size_t kMaxInputSize = 64 * 1024;  // keeps duplicated spans from growing without end
constexpr int kMaxMutationsPerInput = 4;

// Fragments that steer mutations towards the reader's special cases. The last entry is a lone NUL,
// which reads as an empty C string; MutateOnce recognises it by its first character and inserts
// one NUL byte.
const char* const kTags[] = {
    "<Config>", "</Config>", "<Defines>", "</Defines>", "<CommandPage name='x'>", "</CommandPage>",
    "<CommandPage/>", "<Config/>", "<Defines/>", "<Space/>", "<Separator name='s'>", "<B name='n' cmd='%A%'/>",
    "<D n='A' v='%A%%A%'/>", "<S k='RemoveMissing' v='0'/>", "<S k='RemoveMissing' v='x'/>", "<B/>",
    "<CommandPage name='y' Computer=''>", "<B name='n' args='C://x/y.exe /z'/>", "<!DOCTYPE x [<!ENTITY e 'e'>]>",
    "&e;", "&amp;", "&#0;", "&#x10FFFF;", "<![CDATA[", "]]>", "<!--", "-->", "<?pi x?>", "<?xml version='1.0'?>",
    "<?xml version='1.0' encoding='windows-1252'?>", "<?xml version='1.0' encoding='ISO-8859-1'?>", "\xE9", "\x80",
    "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "%", "'", "\"", "<", ">", "/", "=", "\n", "\0",
};

std::string g_currentInput;  // for the crash handler
std::wstring g_foundFolder;

// Seed and run make up the name, for example found-7-12.xml, so repeating a run overwrites its own
// finds and leaves those of other seeds. A folder that already exists makes CreateDirectoryW fail,
// which is harmless here.
std::wstring SaveFoundInput(const std::string& input, unsigned long long seed, unsigned run)
{
    ::CreateDirectoryW(g_foundFolder.c_str(), nullptr);
    const std::wstring path = g_foundFolder + L"found-" + std::to_wstring(seed) + L"-" + std::to_wstring(run) + L".xml";
    // Binary, as text mode would write each newline as two bytes and the kept file would no longer
    // be the input that failed.
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
    return path;
}

unsigned long long g_seed = 0;
unsigned g_run = 0;

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info)
{
    const std::wstring path = SaveFoundInput(g_currentInput, g_seed, g_run);
    std::fprintf(stderr, "crash 0x%08lx on run %u, input kept as %ls\n",
                 info->ExceptionRecord->ExceptionCode, g_run, path.c_str());
    std::fflush(stderr);
    // As the result of the top-level filter this ends the process without the system's error
    // dialog, so an unattended run does not wait for a click.
    return EXCEPTION_EXECUTE_HANDLER;
}

// The pattern matches files directly in corpus, so finds kept in its subfolder do not become
// seeds. The example configuration is appended last, whatever the search found.
std::vector<std::string> LoadSeeds()
{
    std::vector<std::string> seeds;
    const std::wstring corpus = TestDataFolder() + L"/corpus/";
    WIN32_FIND_DATAW found = {};
    const HANDLE search = ::FindFirstFileW((corpus + L"*.xml").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        // FindFirstFileW has already delivered the first match, so the body must run before the
        // next one is asked for.
        do
            seeds.push_back(ReadFileBytes(corpus + found.cFileName));
        while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    seeds.push_back(ReadFileBytes(TestDataFolder() + L"/../../examples/Tolvane.xml"));
    return seeds;
}

// One generator serves the whole run, so the input of run 500 depends on the numbers drawn in the
// 500 runs before it. Repeating a find takes the same seed and at least as many runs, not the run
// number alone.
class CMutator
{
public:
    explicit CMutator(unsigned long long seed) : m_random(seed) {}

    std::string Mutate(std::string input)
    {
        const int count = Below(kMaxMutationsPerInput) + 1;
        for (int i = 0; i < count; ++i)
            MutateOnce(input);
        if (input.size() > kMaxInputSize)
            input.resize(kMaxInputSize);
        return input;
    }

private:
    // Gives 0 to bound - 1, and 0 for a bound of 0, where the remainder would divide by zero.
    size_t Below(size_t bound) { return bound ? static_cast<size_t>(m_random() % bound) : 0; }
    // A span biased to short lengths, as faults in real files are.
    size_t SpanLength(size_t available) { return std::min(available, Below(Below(2) ? 16 : 512) + 1); }

    void MutateOnce(std::string& input)
    {
        // May equal the size, so that spans and tags can also go in at the very end. The cases
        // that change a byte pull it back: with 10 bytes, 10 becomes 9.
        const size_t at = Below(input.size() + 1);
        switch (Below(6))
        {
        case 0:  // flip a bit
            if (!input.empty())
                input[std::min(at, input.size() - 1)] ^= static_cast<char>(1u << Below(8));
            break;
        case 1:  // any byte
            if (!input.empty())
                input[std::min(at, input.size() - 1)] = static_cast<char>(Below(256));
            break;
        case 2:  // cut the file short
            input.resize(at);
            break;
        case 3:  // repeat a span somewhere
        {
            // Copied before the insertion moves the text. At the very end no bytes are available,
            // so the span is empty and nothing changes.
            const std::string span = input.substr(at, SpanLength(input.size() - at));
            input.insert(Below(input.size() + 1), span);
            break;
        }
        case 4:  // delete a span
            input.erase(at, SpanLength(input.size() - at));
            break;
        default:  // a tag or a character that matters to the reader
        {
            const char* tag = kTags[Below(sizeof(kTags) / sizeof(kTags[0]))];
            input.insert(at, *tag ? std::string(tag) : std::string(1, '\0'));
            break;
        }
        }
    }

    std::mt19937_64 m_random;
};

unsigned long long ChooseSeed()
{
    if (const char* given = std::getenv("TOLVANE_FUZZ_SEED"))
        return std::strtoull(given, nullptr, 10);
    // The process id fills the upper half, so two processes that start at the same tick still get
    // different seeds.
    return static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32);
}
}

TEST(ConfigFuzz, MutatedFilesEndInADocumentOrAMessage)
{
    g_foundFolder = TestDataFolder() + L"/corpus/found/";
    g_seed = ChooseSeed();
    const char* runsText = std::getenv("TOLVANE_FUZZ_RUNS");
    const unsigned runs = runsText ? static_cast<unsigned>(std::strtoul(runsText, nullptr, 10)) : kDefaultRuns;
    // Printed and flushed before the first load, so the seed is known even when the process dies.
    std::printf("seed %llu (TOLVANE_FUZZ_SEED=%llu repeats this run), %u inputs\n", g_seed, g_seed, runs);
    std::fflush(stdout);

    const std::vector<std::string> seeds = LoadSeeds();
    // A corpus that is not found would leave the example alone, and the run would pass after
    // testing very little.
    ASSERT_GT(seeds.size(), 10u);
    ::SetUnhandledExceptionFilter(OnCrash);

    // Each input is written where a crash leaves it as a found case: a fault inside the parser
    // may end the process in ways no handler sees.
    ::CreateDirectoryW(g_foundFolder.c_str(), nullptr);
    const std::wstring pending = g_foundFolder + L"pending-" + std::to_wstring(g_seed) + L".xml";
    std::printf("each input is written to %ls; if the run dies, that file is the failing input\n", pending.c_str());
    std::fflush(stdout);
    // Deletes the pending file when the test ends by itself. A crash or TerminateProcess runs no
    // destructor, and so the file stays behind.
    struct CPendingFile
    {
        std::wstring path;
        ~CPendingFile() { ::DeleteFileW(path.c_str()); }
    } file{pending};
    CMutator mutator(g_seed);
    unsigned documents = 0, messages = 0, warnings = 0, failures = 0;
    std::set<std::wstring> unknownCodes;
    double slowestMs = 0;
    // The global is the loop counter itself, so OnCrash names the right run.
    for (g_run = 0; g_run < runs; ++g_run)
    {
        g_currentInput = mutator.Mutate(seeds[g_run % seeds.size()]);
        {
            // The inner scope closes the stream before the load; otherwise the last bytes could
            // still sit in its buffer.
            std::ofstream out(file.path.c_str(), std::ios::binary | std::ios::trunc);
            out.write(g_currentInput.data(), static_cast<std::streamsize>(g_currentInput.size()));
        }
        const auto start = std::chrono::steady_clock::now();
        const CBoundedLoad load = LoadWithin(file.path, kLoadBoundMs);
        slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!load.finished)
        {
            const std::wstring kept = SaveFoundInput(g_currentInput, g_seed, g_run);
            std::fprintf(stderr, "run %u did not finish within %lu ms; input kept as %ls\n", g_run, kLoadBoundMs, kept.c_str());
            std::fflush(stderr);
            ::TerminateProcess(::GetCurrentProcess(), 3);  // the stuck load cannot be stopped
        }
        if (IsDocumentOrKnownMessage(load.outcome))
        {
            ++(load.outcome.threw ? messages : documents);
            const CLoadReport& report = load.outcome.report;
            if (report.StoppedEarly())
            {
                ++warnings;
                // A parser error without a reason in words: worth adding to the table.
                const size_t unknown = report.stop.reason.find(L"XML reader's error ");
                // The phrase searched for is 19 characters long, so what follows it is the code.
                // The set lists each code once.
                if (unknown != std::wstring::npos)
                    unknownCodes.insert(report.stop.reason.substr(unknown + 19));
            }
            // What a stop left out is said unless the stop lies after the document's end.
            if (report.StoppedEarly() == !report.stop.reason.empty() &&
                (report.StoppedEarly() && !report.afterDocument) == !report.leftOut.empty())
                continue;
            // A load that stopped needs a reason, and needs leftOut exactly when the stop lies
            // inside the document. A load that did not stop must have both empty.
            ADD_FAILURE() << "run " << g_run << ": a warning without its place, reason or what it left out";
            if (++failures >= 10)
                break;
            continue;
        }
        const std::wstring kept = SaveFoundInput(g_currentInput, g_seed, g_run);
        ADD_FAILURE() << "run " << g_run << ": unexpected outcome " << std::string(load.outcome.text.begin(), load.outcome.text.end())
                      << "; input kept as " << std::string(kept.begin(), kept.end());
        if (++failures >= 10)
            break;
    }
    std::printf("%u documents (%u with a warning), %u messages, slowest load %.1f ms\n", documents, warnings, messages,
                slowestMs);
    // Printed for information; these codes do not fail the test.
    for (const std::wstring& code : unknownCodes)
        std::printf("parser error without a reason in words: %ls\n", code.c_str());
}
