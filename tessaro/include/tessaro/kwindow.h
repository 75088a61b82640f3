#pragma once

#include "tessaro_global.h"

#include <QtCore/QMargins>
#include <QtWidgets/QGraphicsView>

class KThemeChangeEvent;
class KWidget;
class KWindowPrivate;

// Base of the framework's windows: a view with its own scene whose root widget, a vertical
// KSpacer, always covers the view less the scene margins.
class TESSARO_EXPORT KWindow : public QGraphicsView {
    Q_OBJECT
    Q_PROPERTY(QMargins sceneMargins READ sceneMargins WRITE setSceneMargins)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QString fontName READ fontName WRITE setFontName)
    Q_PROPERTY(bool bold READ bold WRITE setBold)
    Q_PROPERTY(QString skinName READ skinName WRITE setSkinName)

public:
    explicit KWindow(QWidget *parent = nullptr);
    ~KWindow() override;

    // The widget under which a description's widgets are built.
    virtual KWidget *rootWidget();
    // Called by the window loader once the window's description is built.
    virtual void construct();
    // Called for every theme change the window receives.
    virtual void themeChange(KThemeChangeEvent *event);

    QMargins sceneMargins() const;
    void setSceneMargins(const QMargins &margins);
    // The size the window needs for its content: the root's minimum size once it sizes itself
    // to its children, plus the scene margins.
    QSizeF calcWindowPreferSize();

    void setFont(const QFont &font);
    int fontSize() const;
    void setFontSize(int pixelSize);
    QString fontName() const;
    void setFontName(const QString &family);
    bool bold() const;
    void setBold(bool on);

    void setRealWindow(bool on);
    // Receivers of aboutToClose() call this to keep the window open.
    void abortCloseWindow();
    // Makes close() a plain QWidget::close().
    void skipMyCloseExecution();
    void setAutoDeleteWhenAppQuit(bool on);

    QString skinName() const { return QString(); }
    void setSkinName(const QString &name);

    // A top-level window shown with a fixed size (minimum = maximum) offers no maximize
    // button or function to the window manager; one that can grow again gets it back.
    void setVisible(bool visible) override;

public Q_SLOTS:
    // A delete-on-close window is deleted through the event loop, never from inside its own
    // close handling, and only when the close was not refused (by a receiver of aboutToClose()
    // or by the window's own closeEvent()).
    virtual bool close();
    virtual void showNormal();
    virtual void showMaximized();
    virtual void showMinimized();
    virtual void showMaximizeOrRestore();

Q_SIGNALS:
    void visibleChanged();
    void aboutToClose();
    void resized();
    void posChanged();

protected:
    KWindow(KWindowPrivate &dd, QWidget *parent);

    virtual void doThemeChange();
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    KWindowPrivate *kd_ptr;

private Q_SLOTS:
    void on_aboutToQuit();
    void on_viewport_update_bugfix();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KWindow)
    Q_DISABLE_COPY(KWindow)
    void setup(QWidget *parent);
    void fitRootWidget();
};
