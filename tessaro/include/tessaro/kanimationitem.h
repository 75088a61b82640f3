#pragma once

#include "kwidget.h"

#include <QtCore/QMargins>
#include <QtGui/QColor>

class KAnimationItemPrivate;
class QMovie;

// An animated image (any format QMovie reads) centred in the item's play area at its natural
// size or fitted to it, with an optional, optionally rounded border. The play policy decides
// whether it runs only on start(), whenever the item is shown, or while the mouse is over it.
class TESSARO_EXPORT KAnimationItem : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(bool playLoop READ playLoop WRITE setPlayLoop)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(int borderPixel READ borderPixel WRITE setBorderPixel)
    Q_PROPERTY(PlayPolicy playPolicy READ playPolicy WRITE setPlayPolicy)
    Q_PROPERTY(QMargins playMargins READ playMargins WRITE setPlayMargins)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool smooth READ smooth WRITE setSmooth)
    Q_PROPERTY(int roundPixel READ roundPixel WRITE setRoundPixel)

public:
    enum PlayPolicy { NoDefine = 0, PlayToVisible = 1, PlayOnHover = 2 };
    Q_ENUM(PlayPolicy)

    explicit KAnimationItem(QGraphicsItem *parent = nullptr);
    ~KAnimationItem() override;

    // The movie's file name: empty, since the movie reads from memory.
    QString imagePath() const;
    // Loads the animation from a resource name; a running or paused animation carries its
    // state over to the new one.
    void setImagePath(const QString &path);
    // The setters below only store; changes show at the next repaint.
    bool playLoop() const;
    void setPlayLoop(bool on);
    QColor borderColor() const;
    void setBorderColor(const QColor &color);
    int borderPixel() const;
    void setBorderPixel(int pixels);
    PlayPolicy playPolicy() const;
    void setPlayPolicy(PlayPolicy policy);
    QMargins playMargins() const;
    void setPlayMargins(const QMargins &margins);
    bool stretch() const;
    void setStretch(bool on);
    bool smooth() const;
    void setSmooth(bool on);
    int roundPixel() const;
    void setRoundPixel(int pixels);

    QMovie *movie() const;
    // The first frame's size, or the largest width and height over all frames; (0, 0) without
    // a movie. Visiting the frames leaves the movie on frame 0.
    QSize getMovieSize(bool firstFrame);
    // Where paint draws the current frame; empty when nothing decodes.
    QRectF frameRect() const;

    Q_INVOKABLE void start();
    // Rewinds to the first frame.
    Q_INVOKABLE void stop();

    void visibleEvent(bool visible) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

protected:
    void init();
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private Q_SLOTS:
    void on_frameChanged(int frameNumber);
    void on_finished();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KAnimationItem)
    Q_DISABLE_COPY(KAnimationItem)
    QRect marginRect() const;
    void createMovie();
    void rewind();
};
