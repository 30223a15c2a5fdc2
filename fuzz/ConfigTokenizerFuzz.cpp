// Fuzz target: one configuration file read with every tokenizer primitive in turn. The cursor
// must stay inside the loaded text and the reader must always move on.
#include "fuzz/FuzzCheck.h"
#include "core/files/ConfigTokenizer.h"
#include "core/files/MemoryConfigFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
/// More primitives than any input of the corpus needs; a reader that stalls is caught earlier.
constexpr int kMaxSteps = 1 << 20;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryConfigFiles files;
    ConfigFilesScope scope(&files);
    files.Add("FUZZ.TXT", std::string(reinterpret_cast<const char*>(data), size));
    ConfigTokenizer tokenizer;
    const char* const text = tokenizer.LoadFile("FUZZ.TXT");
    Check(text != nullptr);
    const char* const end = text + tokenizer.Size();
    const char* cursor = text;
    tokenizer.SkipBlanks(cursor);

    char token[40];
    float values[4] = {};
    int integer = 0;
    for (int step = 0; step < kMaxSteps && tokenizer.ClassifyChar(cursor) != ECharClass_End; ++step)
    {
        const char* const before = cursor;
        // Capacities from 0 up to the token buffer's size, so that cuts happen everywhere.
        const uint32_t capacity = uint32_t(step % (sizeof(token) + 1));
        // A read may fail on any input; what is checked is where it leaves the cursor, so the
        // results themselves are dropped.
        switch (step % 7)
        {
        case 0: static_cast<void>(tokenizer.ReadWord(cursor, token, capacity)); break;
        case 1: static_cast<void>(tokenizer.ReadQuotedString(cursor, token, capacity)); break;
        case 2: static_cast<void>(tokenizer.ReadFloat(cursor, values[0])); break;
        case 3: static_cast<void>(tokenizer.ReadInt(cursor, integer)); break;
        case 4: tokenizer.ReadFloat4(cursor, values); break;
        case 5: static_cast<void>(tokenizer.ReadWord(cursor, token, sizeof(token))); break;
        default: tokenizer.SkipLine(cursor); break;
        }
        Check(cursor >= text && cursor <= end);
        if (cursor == before)
        {
            // A word of at least one byte can always be read where the text has not ended.
            Check(tokenizer.ReadWord(cursor, token, sizeof(token)));
            Check(cursor > before && cursor <= end);
        }
    }
    Check(tokenizer.ClassifyChar(cursor) == ECharClass_End);
    return 0;
}
