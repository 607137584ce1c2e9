import Sorvella

// The root "years" section's first page.
AggregateList {
    extractor: "years"
    kind: "years"
}
