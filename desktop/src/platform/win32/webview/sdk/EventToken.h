// The SDK's header names the system header as Windows spells it; mingw-w64 ships it lower case.
#include <eventtoken.h>
