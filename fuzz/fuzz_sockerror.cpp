// The socket layer's error messages for any error and operation numbers.
#include "fuzz/FuzzCheck.h"
#include "sockets/SockErrors.h"

#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Mostly numbers near the table, so the placeholders are filled often.
    const auto number = [&input]() {
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return input.ConsumeIntegralInRange(10000, 11010);
        case 1:
            return input.ConsumeIntegralInRange(20000, 20025);
        default:
            return input.ConsumeIntegral<int>();
        }
    };
    const int error = number();
    const int operation = number();

    FUZZ_CHECK(ErrorText(error).size() <= ShortText::MaxLength);
    const ShortText expected = SockErrorMessage(error, operation);
    try {
        RaiseSockError(error, operation);
    } catch (const ESockError &e) {
        FUZZ_CHECK(std::strlen(e.what()) <= size_t(ShortText::MaxLength));
        FUZZ_CHECK(e.message() == expected);
        // The operation's placeholders are all filled (unless the error's own
        // text brings some of its own).
        if (!ErrorText(error).bytes().contains('%'))
            FUZZ_CHECK(!e.message().bytes().contains("%d") && !e.message().bytes().contains("%s"));
    }
    try {
        RaiseSockText(operation);
    } catch (const ESockError &e) {
        FUZZ_CHECK(std::strlen(e.what()) <= size_t(ShortText::MaxLength));
    }
    return 0;
}
