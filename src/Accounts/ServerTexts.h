#pragma once

#include "Platform/Texts/Gettext.h"

// The translation call of the account layers: the program's one call.
namespace ServerTexts {

using Gettext::_;
using Gettext::_n;
using Gettext::install;
using Gettext::Translate;
using Gettext::TranslatePlural;

} // namespace ServerTexts
