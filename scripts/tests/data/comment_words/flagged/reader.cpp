#include <string>

// A record of 40 bytes, as the @P's table gives it.
int a = 1; // the @Ps fix the order
/* The reader follows
   @s @k 3 here. */
std::string b = "a @P inside a string is text, not a comment";
char c = '"'; // each @P says so
int d = 0x27'00; /* see @P 12 */
// the record holds 40 bytes, as the @c says
int e = 4; // see @U 4 for the order
/* @K 2 gives the tables */
// @n 12 asks for the order
// the @US fix the order
// the records in the order @p 04.012 gives them
int f = 5; /* as @o lists the folders */
// the order asked for in @h
// as @n-132 asks
