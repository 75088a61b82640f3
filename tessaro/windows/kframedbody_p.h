#pragma once

#include <QtCore/QString>

class KTitlebar;
class KWidget;
class QObject;

// The body of framed windows and dialogs: a title bar above a content box, both under the
// window's own root widget. The children carry the window's address in their names, so that
// windows of one process never find each other's title bar or content.
namespace KFramedBody {

QString titlebarName(const QObject *window);
QString contentName(const QObject *window);
// Builds the title bar and the content box under root and returns the title bar.
KTitlebar *build(const QObject *window, KWidget *root, KWidget **content);

} // namespace KFramedBody
