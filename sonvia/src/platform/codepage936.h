#pragma once
// Code page 936 (GBK): the byte form of the texts that users of the engine read as GBK, such
// as the capture-mode error messages.
#include "sonvia/sonvia_global.h"

#include <string>

// UTF-8 to GBK bytes; characters that GBK cannot hold and invalid input bytes are left out.
SONVIA_AUTOTEST_EXPORT std::string toCodePage936(const std::string &utf8);
// GBK bytes to UTF-8; invalid bytes are left out.
SONVIA_AUTOTEST_EXPORT std::string fromCodePage936(const std::string &gbk);
