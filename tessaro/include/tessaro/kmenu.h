#pragma once

#include "tessaro_global.h"

#include <QtCore/QPoint>
#include <QtGui/QColor>
#include <QtWidgets/QMenu>

class KMenuPrivate;
class KWidget;
struct MenuStyleData;

// The framework's popup menu: a frameless, translucent Qt menu painted by a menu style (see
// KMenuStyleHandler). Made with createPopupMenu(), it has no parent and deletes itself when it
// closes. It runs at the cursor, or placed around an anchor widget.
//
// A KMenu added as a submenu of another menu (QMenu::addMenu) no longer deletes itself on
// close, so that leaving it open and shut while its parent runs keeps it; one without a parent
// becomes the child of the menu it is added to and is freed with it.
class TESSARO_EXPORT KMenu : public QMenu {
    Q_OBJECT

public:
    // Where an anchored menu goes: the side of the anchor first, then the alignment along it.
    // The menu's transparent margins are laid outside the anchor, so its visible frame touches
    // the anchor's edge.
    enum Direction {
        UnderCursor = 0,
        TopLeft = 1,
        TopCenter = 2,
        TopRight = 3,
        BottomLeft = 4,
        BottomCenter = 5,
        BottomRight = 6,
        LeftTop = 7,
        LeftCenter = 8,
        LeftBottom = 9,
        RightTop = 10,
        RightCenter = 11,
        RightBottom = 12,
    };
    Q_ENUM(Direction)

    explicit KMenu(QWidget *parent = nullptr);
    ~KMenu() override;

    // A new menu without parent, in the style registered under the id; ids that are not
    // registered get the built-in style (0 is the built-in style unless registered).
    static KMenu *createPopupMenu(int style = 0);
    // Registers a style under a free id; false, keeping the existing style, when it is taken.
    static bool addMenuStyle(int style, const MenuStyleData &data);

    using QMenu::exec;
    // Runs the menu modally at the cursor; the triggered action or null.
    QAction *exec();
    // Runs the menu modally around the anchor; UnderCursor, or an anchor that is null or shown
    // in no view, runs it at the cursor. The placement is forgotten afterwards.
    QAction *exec(KWidget *anchor, Direction direction, const QPoint &offset = QPoint());

    // Colours that replace the style's for this menu; an invalid colour restores the style's.
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const;
    void setTextColor(const QColor &color);
    QColor textColor() const;
    void setTextDisableColor(const QColor &color);
    QColor textDisableColor() const;
    // Centres item texts in their column.
    void setTextAlignCenter(bool on);
    bool textAlignCenter() const;

    // The placement of the current exec(anchor, ...) run; null, UnderCursor and (0, 0) otherwise.
    KWidget *anchor() const;
    Direction direction() const;
    QPoint offset() const;

Q_SIGNALS:
    // Emitted before the menu is placed around its anchor; a receiver that sets *pbHandled to
    // true places the menu itself.
    void aboutToAdjust(QWidget *w, bool *pbHandled);

protected:
    // Places the menu around its anchor by its direction and offset.
    virtual void resetGeometry();
    void showEvent(QShowEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    // Carries the action in the option, so that the style measures and paints each item for
    // its own action.
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

    KMenuPrivate *kd_ptr;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KMenu)
    Q_DISABLE_COPY(KMenu)
    void adoptSubMenu(QAction *action);
};
