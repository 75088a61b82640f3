#pragma once

#include "tessaro_global.h"

#include <QtCore/QSize>
#include <QtWidgets/QLineEdit>

// A plain Qt line edit that reports focus changes, mouse and key presses as signals, and whose
// context menu is the framework's own menu, in English or in Chinese. It never shows Qt's
// standard menu: its owner decides when to call showContextMenu().
class TESSARO_EXPORT QLineEditEx : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool chineseContextMenu READ chineseContextMenu WRITE setChineseContextMenu)

public:
    explicit QLineEditEx(QWidget *parent = nullptr);
    ~QLineEditEx() override;

    // Kept in the dynamic property "chineseMenu", so a description may set it either way.
    bool chineseContextMenu() const;
    void setChineseContextMenu(bool chinese);

    // The extent of the text in the edit's font.
    QSize contentSize() const;

    // Runs the context menu modally at the cursor; returns when it has closed.
    void showContextMenu();

Q_SIGNALS:
    void focusOut();
    void buttonClicked(Qt::MouseButton button);
    void focusIn();
    void capsLockChanged();
    void updownKeyClicked(bool bUp);
    void clicked(QKeyEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Q_DISABLE_COPY(QLineEditEx)
    struct MenuTexts;
    void showEnContextMenu();
    void showCnContextMenu();
    void runContextMenu(const MenuTexts &texts);
};
