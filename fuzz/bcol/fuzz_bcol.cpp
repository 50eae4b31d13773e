// Language tables (".bin", magic "bcol"): every record read, then each text
// looked up by its key, converted to UTF-8 and back, and broken into lines by
// both rule sets, as the text layout would.
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "lang/lang_util.h"
#include "lang/rules.h"
#include "lang/tables/strman.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteTemp("table.bin", data, size);
    lang::StrMan& table = lang::StrMan::Instance();
    if (!table.Load(path)) return 0;
    lang::Rule_GenericLatin latin;
    lang::Rule_KinsokuShori kinsoku;
    for (int i = 0; i < table.GetElementCount(); ++i) {
        const std::u16string& text = table.GetElementByIndex(i)->GetText();
        const std::string utf8 = lang::FromUnicode(text);
        const std::u16string back = lang::ToUnicode(utf8);
        if (table.GetString(back).size() > lang::StrMan::MAX_UNITS) __builtin_trap();
        const int32_t length = static_cast<int32_t>(text.size());
        for (int32_t to = length; to > 0; to -= 1 + to / 4) {
            const int32_t a = latin.FindBreak(text, 0, to);
            const int32_t b = kinsoku.FindBreak(text, 0, to);
            if (a <= 0 || a > to || b <= 0 || b > to) __builtin_trap();
        }
    }
    table.ClearSet();
    return 0;
}
