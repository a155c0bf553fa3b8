#include "engine/ExpressionRewriter.h"

#include <gtest/gtest.h>

namespace {

using kw::ExpressionName;

const std::vector<ExpressionName> kFields = {
    {"Cust.Name", "kwFieldGet(1,2)"}, {"Cust.City", "kwFieldGet(1,3)"},
    {"A.B.C", "kwFieldGet(2,1)"},     {"W.X.Y.Z", "kwFieldGet(3,1)"},
    {"V.W.X.Y.Z", "kwFieldGet(5,1)"},
};
const std::vector<ExpressionName> kVariables = {
    {"nTotal", "kwVarValue(4,1)"},
    {"Cust", "kwVarValue(4,2)"},
    {"Upper", "kwVarValue(4,3)"},
};

struct Case {
  const char* text;
  const char* block;
};

TEST(ExpressionRewriter, RewritesFieldAndVariableReferences) {
  const Case kCases[] = {
      // A field followed by a blank, an operator and a number: the blank stays, and the work
      // copy's blank plus the closing " }" leave two blanks at the end.
      {"Cust.Name + 1", "{ || kwFieldGet(1,2) + 1  }"},
      {"cust.NAME", "{ || kwFieldGet(1,2)  }"},
      {"Cust.City=\"X\"", "{ || kwFieldGet(1,3)=\"X\"  }"},
      {"\"a'b\"+nTotal", "{ || \"a'b\"+kwVarValue(4,1)  }"},
      {"[a b]+nTotal", "{ || [a b]+kwVarValue(4,1)  }"},
      {"'open + nTotal", "{ || 'open + nTotal  }"},
      // Quoted and bracketed text is never rewritten.
      {"'Cust.Name'", "{ || 'Cust.Name'  }"},
      {"\"nTotal\"+nTotal", "{ || \"nTotal\"+kwVarValue(4,1)  }"},
      {"[Cust.Name]", "{ || [Cust.Name]  }"},
      // A variable followed by an operator keeps the operator; as the last token it is followed
      // by the work copy's blank.
      {"nTotal*2", "{ || kwVarValue(4,1)*2  }"},
      {"2*NTOTAL", "{ || 2*kwVarValue(4,1)  }"},
      // A dotted name that is no field but starts with a variable: only that part is replaced.
      {"Cust.Phone", "{ || kwVarValue(4,2).Phone  }"},
      // A dotted name matching nothing passes unchanged.
      {"Other.Name", "{ || Other.Name  }"},
      // Two and three dots are followed; a fourth is not.
      {"A.B.C", "{ || kwFieldGet(2,1)  }"},
      {"W.X.Y.Z", "{ || kwFieldGet(3,1)  }"},
      // Four dots: the whole name is not tried; the rest from the next token on is.
      {"V.W.X.Y.Z", "{ || V.kwFieldGet(3,1)  }"},
      // A variable named like a function hides the function.
      {"Upper(nTotal)", "{ || kwVarValue(4,3)(kwVarValue(4,1)) }"},
      // Runtime aliases and function calls pass unchanged.
      {"ORDERS->NAME", "{ || ORDERS->NAME  }"},
      // ... unless the alias is a variable's name.
      {"CUST->NAME", "{ || kwVarValue(4,2)->NAME  }"},
      {"Trim(Cust.Name)", "{ || Trim(kwFieldGet(1,2)) }"},
      // A name that only starts like a field is another name.
      {"Cust.Names", "{ || kwVarValue(4,2).Names  }"},
      {"nTotals", "{ || nTotals  }"},
      // A text ending in a delimiter gets no extra blank.
      {"nTotal+", "{ || kwVarValue(4,1)+ }"},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(kw::ExpressionBlockText(c.text, kFields, kVariables), c.block) << c.text;
}

TEST(ExpressionRewriter, OwnFieldsComeFirst) {
  const std::vector<ExpressionName> fields = {{"T.F", "kwFieldGet(1,1)"},
                                              {"T.F", "kwFieldGet(9,9)"}};
  EXPECT_EQ(kw::RewriteExpression("T.F", fields, {}), "kwFieldGet(1,1) ");
}

TEST(ExpressionRewriter, BlankTexts) {
  EXPECT_TRUE(kw::IsBlankExpression(""));
  EXPECT_TRUE(kw::IsBlankExpression(" \t\r\n"));
  EXPECT_FALSE(kw::IsBlankExpression(" x "));
}

}  // namespace
