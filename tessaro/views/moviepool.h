#pragma once

#include "tessaro_global.h"

#include <QtCore/QObject>
#include <QtGui/QImage>

class MoviePoolPrivate;
class QTextDocument;

// The animated images of one document: each named image's resource is replaced frame by frame
// from a QMovie on one 30 ms timer, for the images that are visible, repainting only the blocks
// that hold them. Made by KTextCursor::moviePool() as a child of the document.
class TESSARO_AUTOTEST_EXPORT MoviePool : public QObject {
    Q_OBJECT

public:
    explicit MoviePool(QTextDocument *document);
    ~MoviePool() override;

    // Makes the image under name animated from the file; true when the pool animates it.
    bool addMovie(const QString &name, const QString &fileName, bool replace);
    QImage image(const QString &name) const;
    bool contains(const QString &name) const;
    bool isRunning() const;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    Q_DISABLE_COPY(MoviePool)
    Q_DECLARE_PRIVATE(MoviePool)
    MoviePoolPrivate *d_ptr;
};
