// A library under the filter library's name that has none of its calls: what
// a broken or mismatched install gives the codec layer.

extern "C" int velmora_standin_avfilter()
{
    return 0;
}
