#pragma once
// The language file with the English texts of panels and menus: "zarvik.lwl" beside the
// settings file (the current directory), else in the directory of the panel's own library.
// Without one the Russian texts stay.

#include <string>

std::string LanguageFilePath();
