#pragma once

#include "tessaro_global.h"

#include <QtCore/QString>

// Static helpers of the framework. Each group of functions is implemented in a source file
// of its own under core/ (kutility_<group>.cpp).
class TESSARO_EXPORT KUtility {
public:
    KUtility() = delete;

    // --- Screens, cascade positions and coordinate mapping (kutility_screens.cpp)

    // --- Frame painters (kutility_painters.cpp)

    // --- System folders, shortcuts, autostart and environment (kutility_desktop.cpp)

    // --- File-type association (kutility_association.cpp)

    // --- Text-fragment bytes, image files, checksum, code-page conversion and object lookup
    //     (kutility_data.cpp)
};
