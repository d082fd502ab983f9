#include <string>

// A record of 40 bytes, as the @P's table gives it.
int a = 1; // the @Ps fix the order
/* The reader follows
   @s piece 3 here. */
std::string b = "a @P inside a string is text, not a comment";
char c = '"'; // each @P says so
int d = 0x27'00; /* see @P 12 */
