#pragma once
// The link maker's work: the four links to the programs of the install folder (the launcher and
// the uninstaller, each on the desktop and in the programs menu), then the launcher started.
// Every step that fails is skipped without a word, and the next one runs; only an install folder
// that desktops could not start programs from is named, once, on stderr.

#include "platform/links/Links.h"

#include <string>
#include <vector>

// One of the four links and where it goes.
struct PlacedLink {
    std::string file; // empty when its folder could not be found
    platform::links::Link link;
    bool onDesktop = false;
};

// The four links to the programs in installFolder, in the order they are made.
std::vector<PlacedLink> LinksFor(const std::string& installFolder);

// Writes the four links; answers how many were written. The programs menu folder is made when
// missing; a missing desktop folder means there is no desktop to put links on.
int MakeLinks(const std::string& installFolder);

// Why no links can be made to programs in installFolder (the message the link maker gives), or
// empty when they can.
std::string InstallFolderProblem(const std::string& installFolder);

// Form1's Load event, the whole program: the links to the install folder's programs, then the
// launcher, started in the install folder and not waited for. An install folder whose links
// desktops could not start gets no links, and the reason on stderr.
void Form_Load();
