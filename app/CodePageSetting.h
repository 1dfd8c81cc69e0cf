#pragma once

#include <QString>

// Chooses the code page of the files (FileCodePage) from the environment variable ARDENTIS_CODEPAGE:
// Windows-1252 when it is not set. Returns the reason when the variable names a code page the files
// cannot use (unknown to iconv, more than one byte per character, not ASCII-compatible); the default
// then stays, and the command must not go on.
QString ApplyCodePageSetting();
