#pragma once

#include "tessaro_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

class KWidget;
class KWindow;
class QObject;
class QWidget;

// Builds windows and widget trees from window descriptions: classes created by name,
// attributes set as properties, children nested as the elements are.
//
// A description can connect signals and call methods, so descriptions are read only from the
// library's built-in bundle (":/..."), from search-path names the program registered
// ("res:...", "app:..."), from relative names under the program's folder and from absolute
// paths that the caller gives; nothing else (no name is looked up in the current folder).
class TESSARO_EXPORT KXmlUI {
public:
    KXmlUI() = delete;

    // The window that the first element of the "uitree" section names, with its widgets;
    // null when the description cannot be read or names no window class. The caller owns it.
    static KWindow *windowFromFile(const char *fileName, QWidget *parent = nullptr);
    static KWindow *windowFromFile(const QString &fileName, QWidget *parent = nullptr);
    static KWindow *windowFromMemory(const QByteArray &xml, QWidget *parent = nullptr);

    // Builds the widgets of the "uitree" section under parent, which must not be null.
    static bool widgetFromFile(const char *fileName, KWidget *parent);
    static bool widgetFromFile(const QString &fileName, KWidget *parent);
    static bool widgetFromMemory(const QByteArray &xml, KWidget *parent);

    // Reads the named skins of the "uiskin" section, replacing all earlier ones; false when
    // the description has no such section (the earlier skins then stay).
    static bool initSkin(const char *fileName);
    static bool initSkin(const QByteArray &xml);

    // Sets a plain or dotted ("titlebar.margins") property to a ready value; returns whether
    // a value was set.
    static bool setPropertyEx(QObject *object, const char *name, const QVariant &value);
    // Sets a plain or dotted property from text, exactly as a description's attribute; returns
    // whether a value was set. Text that does not convert leaves the property unchanged.
    static bool setPropertyEx(QObject *object, const char *name, const char *value);
};
