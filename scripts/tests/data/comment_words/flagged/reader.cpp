#include <string>

// A record of 40 bytes, as the Part's table gives it.
int a = 1; // the Parts fix the order
/* The reader follows
   specification piece 3 here. */
std::string b = "a Part inside a string is text, not a comment";
char c = '"'; // each Part says so
int d = 0x27'00; /* see Part 12 */
