/*
 * Destroys the private part after the derived owner's destructor, through a virtual destructor.
 */
#include "avbase.h"

AVBasePrivate::~AVBasePrivate() = default;

AVBase::~AVBase()
{
    delete d_ptr;
}
