#pragma once
#include <windows.h>
#include <cstddef>
#include <string>
#include <vector>

// An icon file (.ico) read whole and checked before any system reader sees it: the count of
// pictures in its directory, and each picture's place and length, lie inside the file, and each
// picture's own header agrees with its bytes. The system is only ever given checked bytes of
// the copy in memory, so a cut or damaged file, or one changed meanwhile, cannot take it past
// the end.
class CIconFileImage
{
public:
    // Reads and checks the file. False, with nothing kept, when it is no sound icon file.
    bool Load(const std::wstring& path);

    // The picture that best fits `size` pixels, made at that size; null when none can be made.
    HICON Create(int size) const;

private:
    struct Picture
    {
        size_t offset;
        size_t length;
        int width;
        int bitsPerPixel;
    };

    bool CheckDirectory();
    bool CheckPicture(Picture& picture) const;

    std::vector<BYTE> m_bytes;
    std::vector<Picture> m_pictures;
};
