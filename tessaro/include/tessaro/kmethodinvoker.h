#pragma once

#include "khelper.h"

// A helper that locates its target like KHelper; not creatable from descriptions.
class TESSARO_EXPORT KMethodInvoker : public KHelper {
    Q_OBJECT

public:
    explicit KMethodInvoker(QObject *parent = nullptr);
};
