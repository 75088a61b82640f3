#pragma once

#include "kwidget.h"

#include <QtGui/QColor>

class KTitlebarPrivate;

// The caption row of framed windows and dialogs: icon, title, then minimise, maximise/restore
// and close buttons. It drags the window that shows it, maximises or restores it on a double
// click and forwards its buttons to that window. Which of the minimise and maximise buttons
// show, and which image the second one wears, follow the popup window's own settings.
class TESSARO_EXPORT KTitlebar : public KWidget {
    Q_OBJECT
    Q_PROPERTY(bool iconClickExit READ iconClickExit WRITE setIconClickExit)
    Q_PROPERTY(QString iconPath READ iconPath WRITE setIconPath)
    Q_PROPERTY(QString maximumPath READ maximumPath WRITE setMaximumPath)
    Q_PROPERTY(QString restorePath READ restorePath WRITE setRestorePath)
    Q_PROPERTY(QString minimumPath READ minimumPath WRITE setMinimumPath)
    Q_PROPERTY(QString closePath READ closePath WRITE setClosePath)
    Q_PROPERTY(int titlebarHeight READ titlebarHeight WRITE setTitlebarHeight)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)
    Q_PROPERTY(bool titleBold READ titleBold WRITE setTitleBold)
    Q_PROPERTY(bool doubleClick READ acceptDoubleClicked WRITE setAcceptMouseDoubleClick)

public:
    explicit KTitlebar(QGraphicsItem *parent = nullptr);
    ~KTitlebar() override;

    // Fits buttons, icon and title to the window that shows the bar; nothing outside a popup
    // window.
    Q_INVOKABLE void updateTitelbar();
    // Puts btn after the title, before the minimise button.
    Q_INVOKABLE void appendButton(KWidget *btn);

    QString iconPath() const;
    // An icon that loads takes a square of the bar's height; none takes no room.
    void setIconPath(const QString &path);
    QString title() const;
    void setTitle(const QString &title);
    QColor titleColor() const;
    void setTitleColor(const QColor &color);
    bool titleBold() const;
    void setTitleBold(bool bold);
    QString maximumPath() const;
    void setMaximumPath(const QString &path);
    QString restorePath() const;
    void setRestorePath(const QString &path);
    QString minimumPath() const;
    void setMinimumPath(const QString &path);
    QString closePath() const;
    void setClosePath(const QString &path);
    int titlebarHeight() const;
    void setTitlebarHeight(int height);
    bool iconClickExit() const;
    void setIconClickExit(bool on);
    bool acceptDoubleClicked() const;
    void setAcceptMouseDoubleClick(bool on);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private Q_SLOTS:
    void buttonClicked();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KTitlebar)
    Q_DISABLE_COPY(KTitlebar)
};
