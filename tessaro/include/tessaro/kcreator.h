#pragma once

#include "tessaro_global.h"

#include <QtCore/QLatin1String>

class KWidget;
class KWindow;
class KHelper;
class QGraphicsItem;
class QWidget;
class QObject;
struct QMetaObject;

// Creators make the classes that window descriptions name creatable by class name. Each
// creatable class has exactly one static creator; constructing it enters it into the registry
// of its kind under the class name, destroying it takes it out again. The name must be a
// string that outlives the creator (a literal).

class TESSARO_EXPORT KWidgetCreatorBase {
public:
    using BaseType = KWidget;
    using ParentType = QGraphicsItem;

    explicit KWidgetCreatorBase(const char *className);
    virtual ~KWidgetCreatorBase();
    virtual KWidget *create(QGraphicsItem *parent) = 0;
    virtual const QMetaObject *metaObject() = 0;
    const char *className() const { return m_className.data(); }

private:
    QLatin1String m_className;
};

class TESSARO_EXPORT KWindowCreatorBase {
public:
    using BaseType = KWindow;
    using ParentType = QWidget;

    explicit KWindowCreatorBase(const char *className);
    virtual ~KWindowCreatorBase();
    virtual KWindow *create(QWidget *parent) = 0;
    virtual const QMetaObject *metaObject() = 0;
    const char *className() const { return m_className.data(); }

private:
    QLatin1String m_className;
};

class TESSARO_EXPORT KHelperCreatorBase {
public:
    using BaseType = KHelper;
    using ParentType = QObject;

    explicit KHelperCreatorBase(const char *className);
    virtual ~KHelperCreatorBase();
    virtual KHelper *create(QObject *parent) = 0;
    virtual const QMetaObject *metaObject() = 0;
    const char *className() const { return m_className.data(); }

private:
    QLatin1String m_className;
};

template <class T, class Base, class ParentT, class CreatorBase>
class KCreator : public CreatorBase {
public:
    explicit KCreator(const char *className)
        : CreatorBase(className)
    {
    }
    Base *create(ParentT *parent) override { return new T(parent); }
    const QMetaObject *metaObject() override { return &T::staticMetaObject; }
};

// Registers Class under its own name with the creator base Kind (KWidgetCreatorBase,
// KWindowCreatorBase or KHelperCreatorBase). Used once per class, in the one registration
// file of the class's folder.
#define K_REGISTER_CREATOR(Class, Kind)                                                            \
    static KCreator<Class, Kind::BaseType, Kind::ParentType, Kind> s_kCreator_##Class(#Class)
