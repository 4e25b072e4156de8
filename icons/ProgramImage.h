#pragma once
#include <string>

// Whether a program file is whole where the system's icon reader looks: image headers, the
// section table, and the icon part of the resource tree all inside the file. The reader maps
// the file and trusts its offsets, so a cut or damaged file would fault inside it.
bool IsIntactProgramImage(const std::wstring& path);
