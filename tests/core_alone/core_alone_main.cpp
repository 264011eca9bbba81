// Linked with the whole core library and nothing of the host: builds only while the core stands on
// its own.
int main() { return 0; }
