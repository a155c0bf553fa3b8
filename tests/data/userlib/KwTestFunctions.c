/* A user function library for the tests: lists two signatures and makes Tax and Vat callable. */
#include <stdio.h>

#include "data/FunctionLibraryApi.h"

#define EXPORT __attribute__((visibility("default")))

static const char* const kList[] = {"Tax(n,n)", "Vat(n)", NULL};
static char gText[64];

/* Tax(amount, percent): amount * percent / 100; an argument that is not a number fails. */
static int Tax(const KwValue* args, int argc, KwValue* result) {
  if (argc < 2 || args[0].kind != KW_VALUE_NUMBER || args[1].kind != KW_VALUE_NUMBER) return 1;
  result->kind = KW_VALUE_NUMBER;
  result->number = args[0].number * args[1].number / 100.0;
  return 0;
}

/* Vat(n): the text "VAT" and the number, to show a text result crossing the boundary. */
static int Vat(const KwValue* args, int argc, KwValue* result) {
  int n = snprintf(gText, sizeof gText, "VAT %g", argc > 0 ? args[0].number : 0.0);
  result->kind = KW_VALUE_TEXT;
  result->text = gText;
  result->length = (size_t)(n < 0 ? 0 : n);
  return 0;
}

/* Upper is the runtime's: a library cannot replace it. */
static int NotUpper(const KwValue* args, int argc, KwValue* result) {
  (void)args;
  (void)argc;
  result->kind = KW_VALUE_TEXT;
  result->text = "replaced";
  result->length = 8;
  return 0;
}

EXPORT const char* const* kwFunctionList(void) {
  return kList;
}

EXPORT void kwRegisterFunctions(KwRegisterFunction reg, void* context) {
  reg(context, "Tax", Tax);
  reg(context, "Vat", Vat);
  reg(context, "Upper", NotUpper);
}
