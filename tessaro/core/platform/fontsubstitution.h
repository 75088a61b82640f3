#pragma once
// Font families named by the framework's descriptions that a Linux system does not have. Left
// to fontconfig, a missing CJK family draws Latin letters in one family and Chinese in another;
// a substitute that covers both keeps each text in one family.

#include "tessaro_global.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace FontSubstitution {

// The installed proportional families that cover both Simplified Chinese and Latin, as
// fontconfig reports them; empty without fontconfig.
TESSARO_AUTOTEST_EXPORT QStringList cjkUiFamilies();
// Whether fontconfig knows family by that exact name (no substitution).
TESSARO_AUTOTEST_EXPORT bool isInstalled(const QString &family);
// The family to draw with among installed: the first of the common CJK UI families, else the
// first one listed; empty when installed is.
TESSARO_AUTOTEST_EXPORT QString preferredCjkUiFamily(const QStringList &installed);
// Where family is not installed, makes Qt draw it with the preferred CJK UI family (Qt's
// default family stays when there is none). Works before the application object exists.
TESSARO_AUTOTEST_EXPORT void substituteIfMissing(const QString &family);

} // namespace FontSubstitution
