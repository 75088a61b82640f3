#pragma once

#include "kwidget.h"

#include <QtGui/QPixmap>

class KFrameItemPrivate;

// The state-image painter: one image per visual state (normal, hover, down, disabled, then the
// same four checked), painted into the item's rectangle in one of twenty ways, or, for the
// colour types, an outline in the colour of the current state. With state switching on it
// follows the mouse by itself.
class TESSARO_EXPORT KFrameItem : public KWidget {
    Q_OBJECT
    Q_PROPERTY(DefaultFrame defaultFrame READ defaultFrame WRITE setDefaultFrame)
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(FrameType frameType READ frameType WRITE setFrameType)
    Q_PROPERTY(QString frameColor READ frameColor WRITE setFrameColor)
    Q_PROPERTY(int framePixel READ framePixel WRITE setFramePixel)
    Q_PROPERTY(FrameState frameState READ frameState WRITE setFrameState)
    Q_PROPERTY(bool acceptClick READ acceptClick WRITE setAcceptClick)
    Q_PROPERTY(bool frameSwitch READ frameSwitch WRITE setFrameSwitch)
    Q_PROPERTY(bool acceptHover READ acceptHover WRITE setAcceptHover)
    Q_PROPERTY(int index READ frameIndex WRITE setFrameIndex)
    Q_PROPERTY(bool smooth READ smooth WRITE setSmooth)
    Q_PROPERTY(int count READ frameCount)

public:
    enum FrameType {
        OneTopLeft = 0,
        OneTopRight = 1,
        OneBotLeft = 2,
        OneBotRight = 3,
        OneHCenter = 4,
        OneVCenter = 5,
        OneHVCenter = 6,
        TileH = 7,
        TileV = 8,
        TileHV = 9,
        StretchH = 10,
        StretchV = 11,
        StretchVTwoSize = 12,
        StretchVMiddle = 13,
        StretchHV = 14,
        StretchHTwoSize = 15,
        StretchHMiddle = 16,
        GridFour = 17,
        GridFrameFour = 18,
        GridNine = 19,
        BitmapEnd = 20,
        Rectangle = 21,
        RoundRect = 22,
        RoundRect4Pixel = 23,
        RoundRect5Pixel = 24,
        RoundRect6Pixel = 25,
        RoundRect7Pixel = 26,
        ColorFrameEnd = 27
    };
    Q_ENUM(FrameType)
    enum FrameState {
        Normal = 0,
        Hover = 1,
        Down = 2,
        Selected = 2,
        Disable = 3,
        CheckNormal = 4,
        CheckHover = 5,
        CheckDown = 6,
        CheckSelected = 6,
        CheckDisable = 7,
        StateMax = 8
    };
    Q_ENUM(FrameState)
    enum DefaultFrame {
        BadDefalut = 0,
        RoundWhite = 1,
        RoundTranparent = 2,
        RoundFlatTranslucent = 3,
        RoundRaiseTranslucent = 4,
        RoundSunkenTranslucent = 5,
        RectWhite = 6
    };
    Q_ENUM(DefaultFrame)

    explicit KFrameItem(QGraphicsItem *parent = nullptr);
    KFrameItem(const QString &imagePath, FrameType type, QGraphicsItem *parent = nullptr);
    ~KFrameItem() override;

    QString imagePath() const;
    // A different list reloads the images; an empty one keeps those already loaded.
    void setImagePath(const QString &path);
    QString frameColor() const;
    void setFrameColor(const QString &colors);
    FrameType frameType() const;
    void setFrameType(FrameType type);
    bool smooth() const;
    void setSmooth(bool on);
    int framePixel() const;
    void setFramePixel(int width);
    bool frameSwitch() const;
    void setFrameSwitch(bool on);
    bool acceptClick() const;
    void setAcceptClick(bool on);
    bool acceptHover() const;
    void setAcceptHover(bool on);

    int frameIndex() const;
    // An index outside the painted list shows entry 0.
    void setFrameIndex(int index);
    void setNormal();
    void setHover();
    void setDown();
    void setSelected();
    void setDisable();
    bool hasChecked() const;
    // Moves between the unchecked and the checked group, keeping the state.
    void setChecked(bool checked);
    FrameState frameState() const;
    void setFrameState(FrameState state);
    // Enables the item and, with state switching on, shows the normal or disabled state.
    void setEnabled(bool enabled);

    DefaultFrame defaultFrame() const { return BadDefalut; }
    // Installs one of the built-in three-state lists; the value itself is not kept.
    void setDefaultFrame(DefaultFrame frame);

    void appendPixmap(const QPixmap &pixmap);
    QPixmap currentPixmap() const;
    QSizeF pixmapSize() const;
    int frameCount() const;
    void setFixSizeByPixmapSize();
    void setFixWidthByPixmapWidth();
    void setFixHeightByPixmapHeight();

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

Q_SIGNALS:
    void enter();
    void leave();
    void pressed();
    void released();
    void clicked();

protected:
    KFrameItem(KFrameItemPrivate &dd, QGraphicsItem *parent);

    void doThemeChange() override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KFrameItem)
    Q_DISABLE_COPY(KFrameItem)
    void init();
    void updateTheme();
    void drawOutline(QPainter *painter, qreal radius);
};
