/*
 * Declares the scene-graph widget that window descriptions instantiate and configure by name.
 * Attributes arrive as text and reach the setters through Qt's meta-object system, which is why
 * enums, flags and many methods are registered with it. Child elements are built under
 * layoutWidget(), and construct() runs after them, so work that needs the children belongs there
 * and not in the constructor. State lives behind kd_ptr, which derived classes share. Several
 * setters deliberately hide non-virtual Qt ones, so callers should hold a KWidget pointer when
 * they use them.
 */
#pragma once

#include "qtgradient.h"
#include "tessaro_global.h"
#include "xmlnode.h"

#include <QtCore/QMargins>
#include <QtCore/QVariant>
#include <QtGui/QBrush>
#include <QtGui/QCursor>
#include <QtWidgets/QGraphicsWidget>

class KWidgetPrivate;
class QGraphicsLayout;
class QGraphicsView;

// Base of every painted element of the framework: items, controls, containers and the root
// box of every window. Its Qt properties are the attribute vocabulary of window descriptions.
class TESSARO_EXPORT KWidget : public QGraphicsWidget {
    Q_OBJECT
    Q_PROPERTY(qreal width READ width)
    Q_PROPERTY(qreal height READ height)
    Q_PROPERTY(QRectF rect READ rect)
    Q_PROPERTY(qreal fixWidth READ fixWidth WRITE setFixWidth)
    Q_PROPERTY(qreal fixHeight READ fixHeight WRITE setFixHeight)
    Q_PROPERTY(QSizeF fixSize READ fixSize WRITE setFixSize)
    Q_PROPERTY(bool sizeToChild READ sizeToChild WRITE setSizeToChild)
    Q_PROPERTY(bool widthToChild READ widthToChild WRITE setWidthToChild)
    Q_PROPERTY(bool heightToChild READ heightToChild WRITE setHeightToChild)
    Q_PROPERTY(qreal minimumWidth READ minimumWidth WRITE setMinimumWidth)
    Q_PROPERTY(qreal minimumHeight READ minimumHeight WRITE setMinimumHeight)
    Q_PROPERTY(qreal preferredWidth READ preferredWidth WRITE setPreferredWidth)
    Q_PROPERTY(qreal preferredHeight READ preferredHeight WRITE setPreferredHeight)
    Q_PROPERTY(qreal maximumWidth READ maximumWidth WRITE setMaximumWidth)
    Q_PROPERTY(qreal maximumHeight READ maximumHeight WRITE setMaximumHeight)
    Q_PROPERTY(QSizeF minimumSize READ minimumSize WRITE setMinimumSize)
    Q_PROPERTY(QSizeF maximumSize READ maximumSize WRITE setMaximumSize)
    Q_PROPERTY(QCursor cursor READ cursor WRITE setCursor RESET unsetCursor)
    Q_PROPERTY(bool focus READ hasFocus)
    Q_PROPERTY(
        Qt::ContextMenuPolicy contextMenuPolicy READ contextMenuPolicy WRITE setContextMenuPolicy)
    Q_PROPERTY(bool acceptDrops READ acceptDrops WRITE setAcceptDrops)
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip)
    Q_PROPERTY(bool bylayout READ bylayout WRITE setByLayout)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QtGradient backgroundGradient READ backgroundGradient WRITE setBackgroundGradient)
    Q_PROPERTY(QBrush backgroundBrush READ backgroundBrush WRITE setBackgroundBrush)
    Q_PROPERTY(Qt::BrushStyle backgroundStyle READ backgroundStyle WRITE setBackgroundStyle)
    Q_PROPERTY(bool content READ hasContent WRITE enableContent)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(DragPolicy dragPolicy READ dragPolicy WRITE setDragPolicy)
    Q_PROPERTY(WidgetFlags widgetFlags READ widgetFlags WRITE setWidgetFlags)
    Q_PROPERTY(bool itemPanel READ itemPanel WRITE setItemPanel)
    Q_PROPERTY(ThemePolicy themePolicy READ themePolicy WRITE setThemePolicy)
    Q_PROPERTY(QString xmlPath READ xmlPath WRITE setXmlPath)
    Q_PROPERTY(bool grayToDisable READ grayToDisable WRITE setGrayToDisable)
    Q_PROPERTY(qreal xRotate READ xRotateAngle WRITE setxRotateAngle)
    Q_PROPERTY(qreal yRotate READ yRotateAngle WRITE setyRotateAngle)
    Q_PROPERTY(qreal zRotate READ zRotateAngle WRITE setzRotateAngle)
    Q_PROPERTY(QPointF originPoint READ transformOriginPoint WRITE setTransformOriginPoint)
    Q_PROPERTY(LayoutType layout READ layoutType WRITE setLayoutType)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(int itemSpacing READ itemSpacing WRITE setItemSpacing)
    Q_PROPERTY(QMargins margins READ margins WRITE setMargins)
    Q_PROPERTY(QString anchor READ anchor WRITE setAnchor)
    Q_PROPERTY(QString skinName READ skinName WRITE setSkinName)

public:
    enum LayoutType { None = 0, VBox = 1, HBox = 2, Flow = 3, Anchor = 4 };
    // Registration lets QMetaProperty convert a key name, so the text "HBox" can be written to the
    // layout property and arrives as 2. Renaming an enumerator therefore breaks text that uses the
    // old name, even where all C++ code still compiles.
    Q_ENUM(LayoutType)
    enum DragPolicy { Nothing = 0, WindowMove = 1, AskParent = 2 };
    Q_ENUM(DragPolicy)
    enum ThemePolicy { NoTheme = 0, ThemeWithParent = 1, HasTheme = 2 };
    Q_ENUM(ThemePolicy)
    enum AnchorPoint { Left = 0, HCenter = 1, Right = 2, Top = 3, VCenter = 4, Bottom = 5 };
    // The numbers equal those of Qt::AnchorPoint, from AnchorLeft = 0 to AnchorBottom = 5. Values
    // 0 to 2 are horizontal and 3 to 5 vertical; Qt's anchor layout refuses to join a horizontal
    // edge to a vertical one.
    Q_ENUM(AnchorPoint)
    enum GradientKey {
        Start = 0,
        Final = 1,
        Center = 2,
        Radius = 3,
        Angle = 4,
        Color = 5,
        Spread = 6
    };
    Q_ENUM(GradientKey)
    enum SpreadKey { Pad = 0, Repeat = 1, Reflect = 2 };
    // Repeat and Reflect are numbered the other way round from QGradient, where ReflectSpread is 1
    // and RepeatSpread is 2. QtGradient::spread defaults to a QGradient value, so translate
    // between the two by name: a plain cast would turn Repeat into reflection.
    Q_ENUM(SpreadKey)
    enum WidgetFlag {
        Default = 0,
        // This and the following single bits have the same values as the matching
        // QGraphicsItem::GraphicsItemFlag bits. Keep them equal when adding one.
        Moveable = 0x1, // QGraphicsItem::ItemIsMovable
        ClipsToShape = 0x8,
        ClipsChildrenToShape = 0x10,
        IgnoresParentOpacity = 0x40,
        // Qt does not call paint() for an item with this flag; its children are still painted.
        HasNoContents = 0x400,
        // Qt sends ItemScenePositionHasChanged to itemChange() only for items with this flag. It
        // is opt-in because the notice also goes out when an ancestor moves, which costs time in
        // deep trees.
        ScenePosition = 0x10000, // ItemSendsScenePositionChanges
        // The union of the six bits above: 0x10000 + 0x400 + 0x40 + 0x10 + 0x8 + 0x1 = 0x10459. A
        // new flag must be added here too. Since HasNoContents is included, All also switches off
        // the widget's own painting.
        All = 0x10459
    };
    Q_DECLARE_FLAGS(WidgetFlags, WidgetFlag)
    Q_FLAG(WidgetFlags)

    explicit KWidget(QGraphicsItem *parent = nullptr);
    // Destroying a graphics item also deletes its child items, so do not keep pointers to nested
    // widgets beyond the life of their parent.
    ~KWidget() override;

    // Hooks of window descriptions.
    Q_INVOKABLE virtual void setData(const XMLNode *node);
    // A literal 0 or nullptr selects the XMLNode overload, because a pointer conversion ranks
    // above building a QVariant. Write setData(QVariant(0)) to pass the number zero.
    Q_INVOKABLE virtual void setData(const QVariant &value);
    using QGraphicsItem::setData;
    // The widget under which a description's child elements are built.
    Q_INVOKABLE virtual KWidget *layoutWidget();
    // These three are virtual so that a container can decide where its items go, while
    // addLayoutItem() and its companions are not virtual and address the widget's own layout.
    Q_INVOKABLE virtual void addItem(KWidget *item);
    Q_INVOKABLE virtual void insertItem(KWidget *item, int index);
    Q_INVOKABLE virtual void removeItem(KWidget *item);
    // What a press at pos means for dragging the window that shows the widget.
    virtual DragPolicy hitTest(const QPointF &pos);
    // Called by the window loader after the widget's children are built.
    virtual void construct();
    virtual void doThemeChange();
    virtual LayoutType layoutType() const;
    // The layout property reads and writes through this virtual pair, so a class that overrides
    // one should keep the other consistent with it.
    virtual void setLayoutType(LayoutType type);
    virtual void visibleEvent(bool visible);
    // This overload without arguments is separate from Qt's showEvent(QShowEvent *). A derived
    // class that declares either form hides the other by C++ name lookup, unless it repeats the
    // using declaration; the same holds for hideEvent().
    virtual void showEvent();
    virtual void hideEvent();

    // Size rules.
    qreal fixWidth() const;
    void setFixWidth(qreal width);
    qreal fixHeight() const;
    void setFixHeight(qreal height);
    QSizeF fixSize() const;
    void setFixSize(const QSizeF &size);
    void setFixSize(qreal width, qreal height);
    Q_INVOKABLE void resetSizeHint();
    Q_INVOKABLE void clearSizeHint();
    bool sizeToChild() const;
    void setSizeToChild(bool on);
    bool widthToChild() const;
    void setWidthToChild(bool on);
    bool heightToChild() const;
    void setHeightToChild(bool on);
    QSizeF calcIdealSize();
    // The minimum and maximum hints as set, so that the "to child" getters read what was set
    // (QGraphicsLayoutItem answers with effective hints only).
    void setMinimumSize(const QSizeF &size);
    // Declaring setMinimumSize() in this class hides every inherited overload, so the two-number
    // form has to be offered again. Qt's own setter is not virtual: a call through a
    // QGraphicsLayoutItem pointer bypasses this class.
    void setMinimumSize(qreal width, qreal height) { setMinimumSize(QSizeF(width, height)); }
    void setMinimumWidth(qreal width);
    void setMinimumHeight(qreal height);
    void setMaximumSize(const QSizeF &size);
    void setMaximumSize(qreal width, qreal height) { setMaximumSize(QSizeF(width, height)); }
    void setMaximumWidth(qreal width);
    void setMaximumHeight(qreal height);
    qreal width() const;
    qreal height() const;

    // The widget's own layout.
    Q_INVOKABLE void addLayoutItem(KWidget *item);
    Q_INVOKABLE void insertLayoutItem(KWidget *item, int index);
    Q_INVOKABLE void removeLayoutItem(KWidget *item);
    void invalidateLayout();
    Q_INVOKABLE void activateLayout();
    int spacing() const;
    void setSpacing(int spacing);
    QMargins margins() const;
    void setMargins(const QMargins &margins);

    // The widget's place in its parent's layout.
    bool bylayout() const;
    void setByLayout(bool on);
    int itemSpacing() const;
    void setItemSpacing(int spacing);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);
    // "Left:10|Top:5|Right:10|Bottom:5": the four edges' anchors in the parent's anchor layout.
    QString anchor() const;
    void setAnchor(const QString &anchor);

    // Children.
    Q_INVOKABLE void addChild(KWidget *child);
    Q_INVOKABLE void removeChild(KWidget *child);
    Q_INVOKABLE void addGraphicsItem(KWidget *ctrl);
    Q_INVOKABLE void removeGraphicsItem(KWidget *ctrl);
    Q_INVOKABLE void addObjectItem(KWidget *item);
    Q_INVOKABLE void removeObjectItem(KWidget *item);

    // Mouse, drag and flags.
    DragPolicy dragPolicy() const;
    void setDragPolicy(DragPolicy policy);
    // Hides the non-virtual QGraphicsItem function of the same name, so a call through a
    // QGraphicsItem pointer does not come here.
    void setAcceptedMouseButtons(Qt::MouseButtons buttons);
    WidgetFlags widgetFlags() const;
    void setWidgetFlags(WidgetFlags flags);
    bool hasContent() const;
    void enableContent(bool on);
    bool itemPanel() const;
    void setItemPanel(bool on);
    Qt::ContextMenuPolicy contextMenuPolicy() const;
    void setContextMenuPolicy(Qt::ContextMenuPolicy policy);
    QString toolTip() const;
    void setToolTip(const QString &tip);
    Q_INVOKABLE void removeBadEventWhenDelete();
    bool isUnderMouseEx() const;

    // Theme and background.
    ThemePolicy themePolicy() const;
    void setThemePolicy(ThemePolicy policy);
    Q_INVOKABLE void changeTheme();
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    // Alpha defaults to fully opaque: setBackgroundColor(255, 0, 0) asks for solid red, and a
    // fourth argument of 0 for full transparency.
    void setBackgroundColor(int r, int g, int b, int a = 255);
    QBrush backgroundBrush() const;
    void setBackgroundBrush(const QBrush &brush);
    Qt::BrushStyle backgroundStyle() const;
    void setBackgroundStyle(Qt::BrushStyle style);
    QtGradient backgroundGradient() const;
    void setBackgroundGradient(const QtGradient &gradient);
    void unsetBackgroundBrush();
    bool grayToDisable() const;
    void setGrayToDisable(bool on);

    // Rotations accumulate on the item's transform; the getters read 0.
    qreal xRotateAngle() const { return 0; }
    void setxRotateAngle(qreal angle);
    qreal yRotateAngle() const { return 0; }
    void setyRotateAngle(qreal angle);
    qreal zRotateAngle() const { return 0; }
    void setzRotateAngle(qreal angle);

    // Loading into an existing widget; the getters read empty.
    QString xmlPath() const { return QString(); }
    void setXmlPath(const QString &path);
    QString skinName() const { return QString(); }
    void setSkinName(const QString &name);
    // Sets a plain or dotted property from text, exactly as a description's attribute; returns
    // whether a value was set.
    bool setPropertyEx(const char *name, const char *value);
    // The first object of that name below the widget.
    QObject *findObject(const QString &name);

    // Views and geometry.
    Q_INVOKABLE QGraphicsView *view() const;
    Q_INVOKABLE QWidget *viewport() const;
    QRectF rectToScene() const;
    QRectF rectToView() const;
    QRectF rectToScreen() const;
    // Gives whole pixels, while rectToScreen() keeps fractions.
    Q_INVOKABLE QRect geometryToScreen() const;

Q_SIGNALS:
    void scenePosition(QPointF pt);

protected:
    // Lets a derived class hand in its own subclass of KWidgetPrivate, so that one private object
    // serves the whole class hierarchy.
    KWidget(KWidgetPrivate &dd, QGraphicsItem *parent);

    // Protected here although QGraphicsWidget has it public: users of a KWidget choose a layout
    // through setLayoutType().
    void setLayout(QGraphicsLayout *layout);
    QGraphicsLayout *parentLayout() const;
    LayoutType parentLayoutType() const;
    bool hasTheme() const;
    // Qt uses the returned value for changes it announces beforehand, such as ItemPositionChange.
    // An override in a derived class should return this version's result for whatever it does not
    // handle itself.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // Qt's event handlers of the same names as ours stay in reach beside them.
    using QGraphicsWidget::hideEvent;
    using QGraphicsWidget::showEvent;

    // Named apart from Qt's d_ptr, which the base classes already use for their own private data.
    // Q_DECLARE_PRIVATE_D below generates the d_func() that casts this pointer to KWidgetPrivate.
    KWidgetPrivate *kd_ptr;

private Q_SLOTS:
    void on_enabledChanged();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KWidget)
    Q_DISABLE_COPY(KWidget)
    void clearThemeCheckFlag();
    void updateBackgroundBrush();
    KWidget *parentKWidget() const;
};

// Without these operators, Moveable | ClipsToShape would be a plain int, which does not convert to
// WidgetFlags. The macro defines free functions, so it has to stand outside the class.
Q_DECLARE_OPERATORS_FOR_FLAGS(KWidget::WidgetFlags)
