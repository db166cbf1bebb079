// The two character rules of every name and number the library reads, fixed
// here so that no reading depends on the C runtime or the host's locale:
// ASCII case folding (names compare with the letters a to z folded to A to Z,
// every other byte unchanged) and the white space of the C locale (blank,
// \t, \n, \v, \f, \r). A byte of 0x80 or above is neither a letter nor white
// space.
#ifndef VOSTREL_CORE_ASCII_H
#define VOSTREL_CORE_ASCII_H

// The byte with an ASCII lower-case letter folded to upper case, as 0 to 255.
inline unsigned FoldAsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// True for the six white-space bytes of the C locale's isspace.
inline bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

#endif  // VOSTREL_CORE_ASCII_H
