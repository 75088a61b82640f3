// The rich text edit, created by name from descriptions.
#include "kcreator.h"
#include "ktextedit.h"

K_REGISTER_CREATOR(KTextEdit, KWidgetCreatorBase);
