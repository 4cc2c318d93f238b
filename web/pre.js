// Runs before the program, in the page and under node alike. The program
// lives at /skater in emscripten's file system, so the assets preloaded to
// /assets are the ones "beside the executable".
Module["thisProgram"] = "/skater";
