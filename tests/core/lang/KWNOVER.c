/* A language library for tests that lacks the KWVERSION26 export: the engine must refuse it. */
#if defined(__GNUC__)
#define KW_EXPORT __attribute__((visibility("default")))
#else
#define KW_EXPORT
#endif

KW_EXPORT const char* KwLangText(int id) {
  return id == 4005 ? "Not a language library" : 0;
}
