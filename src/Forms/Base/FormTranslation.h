#pragma once

class QWidget;

// Translates the user-visible texts of a window: its caption and, for the window
// and every child widget and action (also the actions it uses without owning
// them), the properties text, title, windowTitle, toolTip, statusTip, whatsThis
// and placeholderText, tab texts, column captions (of tree widgets and of
// models that take them back through setHeaderData) and combo-box items. The English text found the first time is kept
// on the object as the message id, so a later pass (after a language change) translates again from English; a text the
// program has set since counts as a new id. A caption's mnemonic that is the Alt shortcut of one of the window's
// commands moves to a free letter.
namespace FormTranslation {

// false when a text could not be written back.
bool translate(QWidget *form);

} // namespace FormTranslation
