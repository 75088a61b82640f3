// What the library sets up for the whole process the moment it is loaded, before the
// program's main() runs and before any application object exists.
#include "kutility.h"
#include "platform/fontsubstitution.h"

#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>

namespace {

void tessaroAttach()
{
    // Only recorded here: the application object made later picks it up. Where "SimSun" is
    // missing, fontconfig alone would draw Latin and Chinese from two families; an installed
    // family that covers both stands in for it.
    const QString family = QStringLiteral("SimSun");
    FontSubstitution::substituteIfMissing(family);
    QFont font(family);
    font.setPixelSize(12);
    QApplication::setFont(font);

    // Anchor layouts must not simplify their anchor graph; set before Qt reads it.
    qputenv("QT_ANCHORLAYOUT_NO_SIMPLIFICATION", "1");
    qputenv("appdir", QFile::encodeName(KUtility::osExeInstancePath()));
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(tessaroAttach)
