/* The interface of a user function library: a shared module named in section FunctionLibs of
 * KWWIN.INI that adds functions for report authors. Plain C, so a library can be written and
 * built apart from the engine.
 *
 * Every library exports
 *   const char* const* kwFunctionList(void);
 * which answers a NULL-terminated array of signature texts for the expression builder
 * ("Tax(n,n)"); an empty array makes the engine free the module again. A library whose functions
 * compiled expressions may call also exports
 *   void kwRegisterFunctions(KwRegisterFunction reg, void* context);
 * which calls reg(context, name, fn) once per function. Names are matched without regard to case;
 * a name the engine or the runtime already has keeps its existing function. */
#ifndef KW_DATA_FUNCTION_LIBRARY_API_H
#define KW_DATA_FUNCTION_LIBRARY_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum KwValueKind {
  KW_VALUE_NIL = 0,
  KW_VALUE_LOGICAL = 1, /* logical: 0 or 1 */
  KW_VALUE_NUMBER = 2,  /* number */
  KW_VALUE_TEXT = 3,    /* text, length: Windows-1252 bytes (not NUL-terminated) */
  KW_VALUE_DATE = 4     /* julian: Julian day number, 0 the empty date */
};

typedef struct KwValue {
  int kind;
  int logical;
  double number;
  const char* text;
  size_t length;
  int32_t julian;
} KwValue;

/* Computes *result from argc arguments (arrays and objects are never passed: such a call is an
 * argument error). Answers 0 on success; any other answer raises an argument error in the calling
 * expression. A text result must stay valid until the next call into the library. */
typedef int (*KwUserFunction)(const KwValue* args, int argc, KwValue* result);
typedef void (*KwRegisterFunction)(void* context, const char* name, KwUserFunction fn);

typedef const char* const* (*KwFunctionListEntry)(void);
typedef void (*KwRegisterFunctionsEntry)(KwRegisterFunction reg, void* context);

#ifdef __cplusplus
}
#endif

#endif
