// libFuzzer target for the window loader: any bytes, read as a window description, a widget
// description and a set of skins, must load or be refused without a crash, a leak or a hang.
#include "kwidget.h"
#include "kwindow.h"
#include "kxmlui.h"

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Broken descriptions are expected here: their warnings would drown the fuzzer's output.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QPointer<KWindow> window = KXmlUI::windowFromMemory(bytes, nullptr);
    delete window.data();
    {
        KWidget parent;
        KXmlUI::widgetFromMemory(bytes, &parent);
    }
    KXmlUI::initSkin(bytes);
    // Whatever the description scheduled for deletion goes now, not at the end of the run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
