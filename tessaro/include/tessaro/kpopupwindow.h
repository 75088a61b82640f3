#pragma once

#include "kwindow.h"

#include <QtCore/QMargins>
#include <QtCore/QSize>
#include <QtGui/QColor>

class KPopupWindowPrivate;

// The framework's frameless top-level window: it paints its own background and frame image,
// cuts its native window to the shape of a mask image, moves when its content is dragged and
// resizes by its edges. Dialogs, message boxes and frame windows build on it.
class TESSARO_EXPORT KPopupWindow : public KWindow {
    Q_OBJECT
    Q_PROPERTY(WindowStyles windowStyle READ windowStyle WRITE setWindowStyle)
    Q_PROPERTY(bool dragWindow READ dragWindow WRITE setDragWindow)
    Q_PROPERTY(bool quitAppOnClose READ quitAppOnClose WRITE setQuitAppOnClose)
    Q_PROPERTY(bool closeOnEscape READ closeOnEscape WRITE setCloseOnEscape)
    Q_PROPERTY(bool closeOnF4 READ closeOnF4 WRITE setCloseOnF4)
    Q_PROPERTY(bool toolWindow READ toolWindow WRITE setToolWindow)
    Q_PROPERTY(bool maximumButton READ maximumButton WRITE setMaximumButton)
    Q_PROPERTY(bool minimumButton READ minimumButton WRITE setMinimumButton)
    Q_PROPERTY(bool systemMenu READ systemMenu WRITE setSystemMenu)
    Q_PROPERTY(bool translucent READ translucent WRITE setTranslucent)
    Q_PROPERTY(bool resizable READ resizable WRITE setResizable)
    Q_PROPERTY(bool hasFrame READ hasFrame WRITE setHasFrame)
    Q_PROPERTY(QSize frameSize READ frameSize WRITE setFrameSize)
    Q_PROPERTY(QSize minimumSize READ minimumSize WRITE setMinimumSize)
    Q_PROPERTY(QSize maximumSize READ maximumSize WRITE setMaximumSize)
    Q_PROPERTY(QSize fixSize READ fixSize WRITE setFixSize)
    Q_PROPERTY(QString maskImage READ maskImage WRITE setMaskImage)
    Q_PROPERTY(int borderPixel READ borderPixel WRITE setBorderPixel)
    Q_PROPERTY(QMargins maskMargins READ maskMargins WRITE setMaskMargins)
    Q_PROPERTY(QString frameImage READ frameImage WRITE setFrameImage)
    Q_PROPERTY(QString backgroundImage READ backgroundImage WRITE setBackgroundImage)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)

public:
    enum WindowStyle {
        Null = 0,
        Resizable = 1,
        CloseButton = 2,
        MinButton = 4,
        MaxButton = 8,
        AppWindow = 16,
        ToolWindow = 32,
        SystemMenu = 64,
        NoFrame = 128,
        Window = Resizable | CloseButton | MinButton | MaxButton | SystemMenu,
        Dialog = CloseButton | AppWindow,
        MainWindow = Window | AppWindow
    };
    Q_DECLARE_FLAGS(WindowStyles, WindowStyle)
    Q_FLAG(WindowStyles)

    explicit KPopupWindow(QWidget *parent = nullptr);
    ~KPopupWindow() override;

    // Rebuilds mask, frame image, margins and the native shape from the current properties.
    Q_INVOKABLE void resetFrame();
    // Asks for a repaint through the event loop, behind the pending input.
    Q_INVOKABLE void updateRequest();
    // Centres the window on pt; a fixed size, when one is set, is used in place of the current.
    Q_INVOKABLE void moveCenter(const QPoint &pt);
    // Centres the window on center (a widget of no size: on its position); without one (or
    // when it is in no view) on the parent window, and without a parent on the screen. async
    // defers the move to the event loop.
    Q_INVOKABLE void moveCenter(KWidget *center, bool async = false);

    void construct() override;
    void themeChange(KThemeChangeEvent *event) override;

    WindowStyles windowStyle() const;
    void setWindowStyle(WindowStyles style);
    bool dragWindow() const;
    void setDragWindow(bool on);
    bool quitAppOnClose() const;
    void setQuitAppOnClose(bool on);
    bool closeOnEscape() const;
    void setCloseOnEscape(bool on);
    // Whether the window manager's close command (Alt+F4, the task bar) closes the window;
    // close() always does.
    bool closeOnF4() const;
    void setCloseOnF4(bool on);
    bool toolWindow() const;
    void setToolWindow(bool on);
    // Whether the window offers maximising and minimising (the title bar shows the buttons);
    // frameless windows carry no native boxes here.
    bool maximumButton() const;
    void setMaximumButton(bool on);
    bool minimumButton() const;
    void setMinimumButton(bool on);
    bool systemMenu() const;
    void setSystemMenu(bool on);
    bool translucent() const;
    void setTranslucent(bool on);
    bool resizable() const;
    void setResizable(bool on);
    bool hasFrame() const;
    void setHasFrame(bool on);
    QSize frameSize() const;
    void setFrameSize(const QSize &size);
    // The stored limits; a coordinate of -1 is none.
    QSize minimumSize() const;
    void setMinimumSize(const QSize &size);
    void setMinimumSize(int width, int height) { setMinimumSize(QSize(width, height)); }
    QSize maximumSize() const;
    void setMaximumSize(const QSize &size);
    void setMaximumSize(int width, int height) { setMaximumSize(QSize(width, height)); }
    QSize fixSize() const;
    void setFixSize(const QSize &size);
    QString maskImage() const;
    void setMaskImage(const QString &path);
    int borderPixel() const;
    void setBorderPixel(int pixels);
    QMargins maskMargins() const;
    void setMaskMargins(const QMargins &margins);
    QString frameImage() const;
    void setFrameImage(const QString &path);
    QString backgroundImage() const;
    // Shows the image as background: the background colour is cleared until one is set again.
    void setBackgroundImage(const QString &path);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    // The margins in force: the mask margins while the window has a frame, else none.
    QMargins frameMargins() const;
    // Maximised, by showMaximized() or by the window system. Use this, not isMaximized(), to
    // ask whether the window shows maximised.
    Q_INVOKABLE bool isZoomed() const;

public Q_SLOTS:
    // Maximising lays the transparent frame margins and the resizing bands just outside the
    // work area, so that the visible body fills it.
    void showMaximized() override;
    void showNormal() override;
    void showMaximizeOrRestore() override;

Q_SIGNALS:
    void enterPressed(Qt::KeyboardModifiers modifiers);

protected Q_SLOTS:
    // The title bar's close button invokes this by name.
    virtual void onCloseClick();

protected:
    KPopupWindow(KPopupWindowPrivate &dd, QWidget *parent);

    // Keypad and main Enter both arrive here, without the keypad modifier.
    virtual void onEnterPressed(Qt::KeyboardModifiers modifiers);
    virtual void onEscPressed(Qt::KeyboardModifiers modifiers);

    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KPopupWindow)
    Q_DISABLE_COPY(KPopupWindow)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KPopupWindow::WindowStyles)
