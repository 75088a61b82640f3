// Every class of this folder that descriptions create by name.
#include "kcolorcombobox.h"
#include "kcomboboxwidget.h"
#include "kcommoncombobox.h"
#include "kcommonlistwidget.h"
#include "kcommontreewidget.h"
#include "kcreator.h"
#include "kfontcombobox.h"
#include "klistwidget.h"
#include "ktreewidget.h"

// The header included above and the line here go together: a further view class needs both. All
// eight name the same KWidgetCreatorBase, the combo boxes as well as the list and tree views.
K_REGISTER_CREATOR(KListWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KCommonListWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KTreeWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KCommonTreeWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KComboBoxWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KCommonComboBox, KWidgetCreatorBase);
K_REGISTER_CREATOR(KColorComboBox, KWidgetCreatorBase);
K_REGISTER_CREATOR(KFontComboBox, KWidgetCreatorBase);
