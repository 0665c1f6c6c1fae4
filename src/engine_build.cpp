// The settings this engine was compiled with, as one line of text that a test reads from the
// built archives: the Cargo package's engine and the direct plug-in's must show the same line.
// Nothing refers to it, so a linked library leaves it out.

#define QUARVEX_TEXT(x) #x
#define QUARVEX_VALUE(x) QUARVEX_TEXT(x)

#ifdef NDEBUG
#define QUARVEX_ASSERTS " NDEBUG"
#else
#define QUARVEX_ASSERTS " asserts"
#endif
#ifdef __SSP_STRONG__
#define QUARVEX_STACK_PROTECTOR " __SSP_STRONG__=" QUARVEX_VALUE(__SSP_STRONG__)
#else
#define QUARVEX_STACK_PROTECTOR ""
#endif
#ifdef __PIC__
#define QUARVEX_PIC " __PIC__=" QUARVEX_VALUE(__PIC__)
#else
#define QUARVEX_PIC ""
#endif

namespace quarvex {

extern const char kEngineBuild[];
const char kEngineBuild[] =
    "quarvex-engine-build:" QUARVEX_ASSERTS " __cplusplus=" QUARVEX_VALUE(__cplusplus)
        QUARVEX_STACK_PROTECTOR QUARVEX_PIC;

}  // namespace quarvex
