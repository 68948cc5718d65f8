#pragma once

#include <string>

// The encoders are Windows-1252 programs. Built natively they see UTF-8
// arguments and file names, so they translate at the edges as Windows
// would: a script's bytes become a file name, and an argument that a
// Windows-1252 program could not have received is refused.

// Windows-1252 bytes as UTF-8.
std::string windows1252ToUtf8(const std::string& text);
// Whether every character of UTF-8 text has a Windows-1252 byte.
bool utf8FitsWindows1252(const std::string& text);
// The file name a Windows-1252 path from a script opens.
std::string scriptPathToFileName(const std::string& path);
