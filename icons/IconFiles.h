#pragma once
#include <windows.h>
#include <string>

// Icons read from files at a size in pixels, on the calling thread: each call reads the file,
// so a slow disk holds the caller. Each icon is new and the caller's to destroy; null when the
// file gives none.
namespace IconFiles
{
// The size of the system's own icons (a button's at the system's DPI).
int SystemSize();

// A program's first icon, read by the system's own icon reader, without the shell.
HICON FromProgram(const std::wstring& path, int size);

// The shell's icon for a file or folder, from the system's image lists.
HICON FromShell(const std::wstring& path, int size);

// The picture a button's icon attribute names: an icon file's (index 0: such a file holds one
// picture), or a program's or library's at `index` (negative: minus its resource identifier).
// The file is checked before any system reader sees it; null when it is missing, damaged, of
// another kind, or holds no such picture.
HICON FromLocation(const std::wstring& path, int index, int size);

// Where the shell takes an item's picture from, when it names a file: `*file` and `*index` as
// FromLocation takes them. Items of one type share it, and their picture is read from there at
// any size, without the system's image lists. False when the shell names no file (an icon
// handler that draws each item's own).
bool ShellIconLocation(const std::wstring& path, std::wstring* file, int* index);

// Where the shell's picture for an item stands in the system's image list: items of one type
// share it. False when the shell has none.
bool ShellIndex(const std::wstring& path, int* index);
}

// The system's image lists (SHGetImageList). A scope puts another function in its place for
// its lifetime, so that lists as Windows keeps them can stand in where Wine's differ. Only the
// icon worker asks meanwhile.
using ImageListFunction = HRESULT(WINAPI*)(int list, REFIID, void** images);

class CImageListScope
{
public:
    explicit CImageListScope(ImageListFunction function);
    ~CImageListScope();
    CImageListScope(const CImageListScope&) = delete;
    CImageListScope& operator=(const CImageListScope&) = delete;

private:
    ImageListFunction m_previous;
};
