# Tests of the line edit widget, the line edit item and the hotkey editor (the items' test
# function comes from items.cmake, read before this file).
tessaro_items_test(items_lineedit_test items_lineedit_test.cpp)
tessaro_items_test(items_hotkey_test items_hotkey_test.cpp)
