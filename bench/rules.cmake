# Portal rules: interpreted rule 0 beside the compiled scrapers, an XPath results rule on a 2 MB page,
# loading 50 rule files.
velmora_bench(rules_bench.cpp DEPS velmora_rules velmora_test_support velmora_scrape)
