/*
 * Fills arguments into translated messages.
 */
#include "Catalogue.h"

AnsiString Say(const char* english, std::initializer_list<AnsiString> args) {
    // Looked up before filling: catalogue keys still hold %1.
    return WithArguments(Translate(english), args);
}
