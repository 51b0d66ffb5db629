#pragma once
// The addresses of the maker's pages and mail, taken from settings.
#include <QUrl>

#include <string>

// The address of one of the maker's pages from a setting: only a well-formed https:// address is
// accepted (anything else gives an empty, invalid address, so it is never handed to the desktop).
QUrl MakeSiteUrl(const std::string& text);
// A mail address from a setting: "mailto:" and an address with one "@" and no query (a bare address
// gets the scheme); anything else gives an empty, invalid address.
QUrl MakeMailUrl(const std::string& text);
