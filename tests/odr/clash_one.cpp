// One half of a deliberate clash: two files each define a record of the same name for
// their own use, outside an anonymous namespace. The link must refuse the pair.
struct field {
    const char *name;
    unsigned char width;
};
static const field fields[] = {{"one", 1}};

int one(int i) { return fields[i].width; }
int two(int i);

int main(int argc, char **) { return one(argc - 1) + two(argc - 1); }
